import QtQuick
import Nivra

// Countries, then genres: each chip opens the filtered list of its country or genre; the
// "بیشتر" chip finds more countries in further catalogue pages.
Column {
    id: root

    property real windowWidth: Window.width > 0 ? Window.width : 1280
    readonly property real side: Kit.contentPadding(root.windowWidth)

    // Laid out right to left explicitly, like the kit's cards.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    GenreCountryChipsState {
        id: chips

        objectName: "chipsState"
    }

    Text {
        x: root.side
        width: root.width - 2 * root.side
        topPadding: 46
        bottomPadding: 10
        horizontalAlignment: Text.AlignRight
        text: "کشورها"
        textFormat: Text.PlainText
        color: "white"
        font.family: Theme.persianFamily
        font.pointSize: Kit.pt(17)
        font.weight: 700
        font.letterSpacing: -0.3
    }
    HomeChipRow {
        objectName: "countryChips"
        width: root.width
        height: implicitHeight
        side: root.side
        model: chips.countries
        showMore: !chips.exhausted
        moreBusy: chips.loadingMore
        onChipTapped: (index) => chips.openCountry(index)
        onMoreTapped: chips.loadMore()
    }
    Text {
        visible: chips.hasGenres
        x: root.side
        width: root.width - 2 * root.side
        topPadding: 18
        bottomPadding: 10
        horizontalAlignment: Text.AlignRight
        text: "ژانرها"
        textFormat: Text.PlainText
        color: "white"
        font.family: Theme.persianFamily
        font.pointSize: Kit.pt(17)
        font.weight: 700
        font.letterSpacing: -0.3
    }
    HomeChipRow {
        objectName: "genreChips"
        visible: chips.hasGenres
        width: root.width
        height: chips.hasGenres ? implicitHeight : 0
        side: root.side
        model: chips.genres
        onChipTapped: (index) => chips.openGenre(index)
    }
}
