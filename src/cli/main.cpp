#include "cli/CliUpload.h"

int main(int argc, char** argv) {
    return RunCliUpload(argc, argv);
}
