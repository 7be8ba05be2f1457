/*
 * Defines the logging category that the players' code writes to.
 */
#include "player_log.h"

Q_LOGGING_CATEGORY(lcPlayer, "nivra.player.screen")
