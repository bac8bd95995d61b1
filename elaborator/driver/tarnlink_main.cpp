// tarnlink: the VHDL elaborator.
#include <cstdlib>

#include "elaborator/driver/driver.h"

int main(int argc, char** argv) { std::exit(tarn::elab::tarnlink_main(argc, argv)); }
