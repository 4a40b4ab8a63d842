// The browser backend in the contract test, run on the test page: its window is the page's
// canvas, the page is opened with a device pixel ratio of 1, and a page that has its canvas
// cannot be kept from it by the program: the adapter as it stands.
#include "../backend_contract.h"

namespace contract {

const BackendAdapter& backendAdapter() {
  static const BackendAdapter web{};
  return web;
}

}  // namespace contract
