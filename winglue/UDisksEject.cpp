#include "winglue/UDisksEject.h"

bool UDisksEject(const QDBusConnection&, const QByteArray&)
{
    return false;
}
