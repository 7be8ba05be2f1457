#pragma once

// Window-width breakpoints of the layouts, in logical pixels.
namespace ResponsiveHelper {

// The desktop layout applies from 800 px.
inline bool useDesktopLayout(double width)
{
    return width >= 800;
}

// The horizontal page margin.
inline double contentPadding(double width)
{
    if (width > 1600)
        return 48;
    if (width > 1200)
        return 40;
    if (width > 900)
        return 28;
    return 20;
}

// Columns of a poster grid.
inline int posterGridColumns(double width)
{
    if (width < 500)
        return 3;
    if (width < 700)
        return 4;
    if (width < 1000)
        return 5;
    if (width < 1300)
        return 6;
    if (width < 1600)
        return 7;
    return 8;
}

} // namespace ResponsiveHelper
