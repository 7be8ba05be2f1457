/*
 * Returns an empty list, so libmpv picks the output itself.
 */
#include "audio_outputs.h"

QString AudioOutputs::preferred()
{
    return QString();
}
