// A trivial C++ program, the floor of start-up in compare.sh: the dynamic loader, the C++
// runtime and one allocation, nothing else.
#include <string>

int main(int argc, char **argv) {
    std::string name(argc > 0 ? argv[0] : "");
    return name.empty() ? 1 : 0;
}
