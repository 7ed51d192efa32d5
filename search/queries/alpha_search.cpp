// The alphabetic search SearchAlphaI: one word looked up in the index of identification
// codes; every hit is listed on one page.
#include "common/failure_text.h"
#include "search/search.h"

namespace mirvale {

HRESULT Search::SearchAlphaI(VARIANT* thePath, VARIANT* theSID, VARIANT*, VARIANT* result) {
  return vb::ReturnTextOrFailure(result, [&] {
    SubRequestPrologue(thePath, theSID);
    SubInitPath();
    mIndexName = u"eiji";
    return SubRequestEpilogue();
  });
}

}  // namespace mirvale
