/*
 * Names the sound servers and ALSA for libmpv to try from left to right.
 */
#include "audio_outputs.h"

QString AudioOutputs::preferred()
{
    return QStringLiteral("pipewire,pulse,alsa,jack");
}
