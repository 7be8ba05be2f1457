#pragma once

#include "data/catalogue/home_search_catalog.h"

class MovieSearchEngine;

// The home data's view of the search engine: what it warms, downloads and reads back.
class SearchCatalogLink final : public HomeSearchCatalog
{
public:
    explicit SearchCatalogLink(MovieSearchEngine *engine)
        : m_engine(engine)
    {
    }

    void warm(const QList<Movie> &titles) override;
    void ensureCatalog() override;
    [[nodiscard]] QList<Movie> allMovies() const override;
    [[nodiscard]] bool isAnime(const Movie &title) const override;

private:
    MovieSearchEngine *m_engine;
};
