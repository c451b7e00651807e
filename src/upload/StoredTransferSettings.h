#pragma once

#include "upload/TransferSettings.h"

// The window's transfer values under the program's settings key: the mode ("TransferMode", auto
// or fixed; absent means auto), the fixed number of files in flight ("Transfers", which older
// versions read as their only number) and the retries. Values out of their limits are held
// within them; a value that is absent keeps the one in `defaults`.
TransferSettings LoadTransferSettings(const TransferSettings& defaults);
void SaveTransferSettings(const TransferSettings& settings);
