// The program's entry, called by main() with the command line.
#pragma once

int host_main(int argc, char** argv);
