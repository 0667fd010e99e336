// The torva viewer.  Start-up and the browse loop live in control/.
#include <cstdio>

int main() {
  std::puts("TORVA 2.00 - the full screen is being built; see torva-pkt for batch work.");
  return 0;
}
