// VeltoUtils: the maintenance console for support staff. Everything it
// reports goes to standard output; it never asks for input.
#include "tools/veltoutils/uVeltoUtilsProgram.h"

#include <iostream>

int main(int argc, char **argv)
{
    veltoutils::TVeltoUtilsProgram program(std::vector<std::string>(argv, argv + argc), std::cout,
                                           veltoutils::DefaultVeltoUtilsOptions());
    veltoutils::RegisterVeltoUtilsModules(program);
    return program.Run();
}
