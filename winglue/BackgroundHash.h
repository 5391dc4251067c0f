#pragma once
#include "winglue/LongPath.h"

#include <QByteArray>
#include <future>

// Hashes a file on a few threads kept for it, while the caller goes on: the copies of many
// files are hashed side by side. The digest is empty when the file could not be read whole.
std::future<QByteArray> HashInBackground(FileHandle file, qint64 size);
// Waits until every file given is hashed and let go: a session that removes its work folder
// waits for what still holds files in it.
void AwaitBackgroundHashes();
