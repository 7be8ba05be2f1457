#pragma once

#include <QJsonObject>
#include <QList>

class NavigationProvider;

// Opens the reels over a list of reel maps at one of them. Until the full-screen reel viewer
// exists, the reels feed opens at that reel instead.
void showReelViewer(NavigationProvider *navigation, const QList<QJsonObject> &reels, int index);
