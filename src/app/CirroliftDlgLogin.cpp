// The login and logoff of the account, on the window's side.
#include "app/CirroliftDlg.h"

void CCirroliftDlg::OnLogin() {}
