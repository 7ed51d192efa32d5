// The headword search SearchBTreeI: one word looked up in one of the four B-tree indexes of
// the drug fields, chosen by theMode.
#include "common/failure_text.h"
#include "search/search.h"

namespace mirvale {

HRESULT Search::SearchBTreeI(VARIANT* thePath, VARIANT* theFirst, VARIANT* theUnit, VARIANT* thePos,
                             VARIANT*, VARIANT* theSID, VARIANT*, VARIANT*, VARIANT* result) {
  return vb::ReturnTextOrFailure(result, [&] {
    SubRequestPrologue(thePath, theSID);
    SubCopyPaging(theFirst, theUnit, thePos);
    SubInitPath();
    return SubRequestEpilogue();
  });
}

}  // namespace mirvale
