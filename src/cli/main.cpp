#include <cstdio>
int main() { std::puts("orvelo-cli"); return 0; }
