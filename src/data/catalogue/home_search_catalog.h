#pragma once

#include "data/models/movie.h"

#include <QList>

// What the home data needs of the search engine's catalogue: it hands over every title it has
// seen, asks for the background download of the whole catalogue at the end of each pass, and
// tops up a thin anime row from the titles downloaded so far.
//
// The application's search engine stands behind it (services: SearchCatalogLink); without one,
// StubSearchCatalog stands in, which keeps nothing and downloads nothing.
class HomeSearchCatalog
{
public:
    virtual ~HomeSearchCatalog() = default;

    // Adds titles the catalogue does not hold yet. Synchronous, no request.
    virtual void warm(const QList<Movie> &titles) = 0;
    // Starts the background download of the whole catalogue unless it is complete or running;
    // the caller does not wait for it.
    virtual void ensureCatalog() = 0;
    // The titles of the catalogue so far, in insertion order.
    [[nodiscard]] virtual QList<Movie> allMovies() const = 0;
    // Whether the engine counts the title as anime.
    [[nodiscard]] virtual bool isAnime(const Movie &title) const = 0;
};

class StubSearchCatalog final : public HomeSearchCatalog
{
public:
    void warm(const QList<Movie> &) override {}
    void ensureCatalog() override {}
    [[nodiscard]] QList<Movie> allMovies() const override { return {}; }
    [[nodiscard]] bool isAnime(const Movie &) const override { return false; }

    // The one stand-in of the process.
    static StubSearchCatalog *instance()
    {
        static StubSearchCatalog stub;
        return &stub;
    }
};
