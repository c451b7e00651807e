#include "app/CirroliftApp.h"

int main(int, char** argv) {
    theApp.InitInstance(argv[0]);
    return theApp.ExitCode();
}
