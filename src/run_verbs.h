// How the program reaches its verbs: by running qvu-cli in its place
// (run_verbs_exec.cpp, where a process can be replaced), or in itself
// (run_verbs_here.cpp, on Windows, which has no exec).
#pragma once

#include <string>
#include <vector>

// Runs the command line of the arguments (argv the same, as the system
// gave it); gives the exit code.
int RunVerbs(const std::vector<std::string>& arguments, char** argv);
