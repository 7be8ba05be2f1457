#include "search_catalog_link.h"

#include "data/search/movie_search_engine.h"

void SearchCatalogLink::warm(const QList<Movie> &titles)
{
    m_engine->warm(titles);
}

void SearchCatalogLink::ensureCatalog()
{
    // Nobody waits for the download: the engine announces its growth through `version`.
    m_engine->ensureCatalog();
}

QList<Movie> SearchCatalogLink::allMovies() const
{
    return m_engine->allMovies();
}

bool SearchCatalogLink::isAnime(const Movie &title) const
{
    return m_engine->documentOf(title)->isAnime;
}
