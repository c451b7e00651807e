#pragma once

#include "upload/TransferSettings.h"

// The window's transfer values under the program's settings key: the mode ("TransferMode", auto
// or fixed; absent means auto), the fixed number of files in flight ("Transfers", which older
// versions read as their only number), the retries and whether HTTP/2 is used where the service
// offers it ("Http2", 1 or 0). Values out of their limits are held within them; a value that is
// absent keeps the one in `defaults`.
TransferSettings LoadTransferSettings(const TransferSettings& defaults);
void SaveTransferSettings(const TransferSettings& settings);
