// tarnc: the VHDL analyzer.
#include <cstdlib>

#include "analyzer/driver/driver.h"

int main(int argc, char** argv) { std::exit(tarn::tarnc_main(argc, argv)); }
