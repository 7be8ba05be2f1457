/*
 * Gives the abstract base's virtual destructor its one out-of-line definition, shared by the
 * platform implementations.
 */
#include "app_link_registration.h"

AppLinkRegistration::~AppLinkRegistration() = default;
