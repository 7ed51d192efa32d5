// The drug-information search SearchTessaraI2: up to six field conditions, all of which a
// hit must meet.
#include "common/failure_text.h"
#include "search/search.h"

namespace mirvale {

HRESULT Search::SearchTessaraI2(VARIANT* thePath, VARIANT* theFirst, VARIANT* theUnit,
                                VARIANT* thePos, VARIANT*, VARIANT* theSID, VARIANT* theWord1,
                                VARIANT* theWord2, VARIANT* theWord3, VARIANT* theWord4,
                                VARIANT* theWord5, VARIANT* theWord6, VARIANT* result) {
  return vb::ReturnTextOrFailure(result, [&] {
    SubRequestPrologue(thePath, theSID);
    SubCopyWords({theWord1, theWord2, theWord3, theWord4, theWord5, theWord6});
    mIndexName = u"tessara2";
    SubCopyPaging(theFirst, theUnit, thePos);
    SubInitPath();
    return SubRequestEpilogue();
  });
}

}  // namespace mirvale
