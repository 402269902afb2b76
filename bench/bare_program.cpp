// The smallest C++ program that links the C++ library as orvelo-cli does: its start is what
// any C++ program pays, beside which orvelo-cli's own start is measured.
#include <string>

int main(int argc, char** argv) {
    const std::string name(argv[0]);
    return name.size() > 4096 && argc > 1;
}
