/*
 * Passes window-width questions on to ResponsiveHelper, so the browse grids share its breakpoints;
 * posterColumns() alone makes a choice, taking the caller's count where the desktop layout does
 * not apply.
 */
#include "browse_layout.h"

#include "presentation/kit/responsive_helper.h"

int BrowseLayout::posterColumns(double windowWidth, int narrow)
{
    return ResponsiveHelper::useDesktopLayout(windowWidth) ? ResponsiveHelper::posterGridColumns(windowWidth) : narrow;
}

double BrowseLayout::contentPadding(double windowWidth)
{
    return ResponsiveHelper::contentPadding(windowWidth);
}

bool BrowseLayout::desktop(double windowWidth)
{
    return ResponsiveHelper::useDesktopLayout(windowWidth);
}

int BrowseLayout::gridColumns(double windowWidth)
{
    return ResponsiveHelper::posterGridColumns(windowWidth);
}
