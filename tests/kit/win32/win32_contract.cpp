// The Windows backend in the contract test, run in the X server of the Wine session that runs
// the tests: its windows open there as they are, its desktop is left at 96 dots per inch (a
// scale of 1), and a program in the session cannot be kept from its display: the adapter as it
// stands.
#include "../backend_contract.h"

namespace contract {

const BackendAdapter& backendAdapter() {
  static const BackendAdapter win32{};
  return win32;
}

}  // namespace contract
