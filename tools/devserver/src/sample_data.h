#pragma once

#include "dev_seed.h"

#include <QString>

namespace devserver {

class Database;

// The deterministic sample catalogue: the same options give the same data.
class SampleData
{
public:
    struct Options
    {
        int titles = 0;   // 0: the default size
        quint32 seed = 1;
    };

    static constexpr int kDefaultTitles = 120;
    // The generator's version, kept in the data it makes. Raised when the data changes in a way
    // that a kept database file would hide (the people the app's home tab features, say): a
    // file of another version is made afresh.
    static constexpr int kVersion = 11;
    // The version a database's data was made by (0: before versions were kept).
    static int versionOf(Database &db);
    static constexpr int kMaxTitles = 66000;

    // Fills an empty database.
    static void generate(Database &db, const Options &options);

    static QString demoUsername();
    static QString demoPassword();
    // Password of every other sample user.
    static QString samplePassword();

    // The text printed on a generated picture.
    static QString imageLabel(Database &db, const QString &kind, qint64 id);

    // Ids of the hand-made titles (listed in dev_seed.h, where tests read them).
    using Fixed = DevSeed::SampleTitle;
    using enum DevSeed::SampleTitle;

    // Sample data of the title page, applied after the catalogue is made: title 12 without any
    // picture, and more link versions and qualities for the anime film (7).
    static void addTitlePageSamples(Database &db);
    // The comments section's samples: a pinned three-deep thread on title 1, 2,000 comments on 13.
    static void addCommentsWatchSamples(Database &db);
    // The social lists' samples of the demo user: notifications of every shape the card reads,
    // own comments with loose numbers, and follow requests of three shapes.
    static void addSocialListSamples(Database &db);
    // The playlist screens' samples: playlists sent with the owner, like and count keys in the
    // other forms the product's server uses, a title list with an element that is no title,
    // covers relative to the API folder, and the explore order's keys under both names.
    static void addPlaylistSamples(Database &db);
};

} // namespace devserver
