#include "ui/run_window.h"

// The window, which "tarvelon" with no arguments starts.
int main(int argc, char** argv) { return tarvelon::RunWindow(argc, argv); }
