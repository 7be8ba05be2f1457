#include "app_bootstrap.h"

AppBootstrap::AppBootstrap(AppServices *services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
}
