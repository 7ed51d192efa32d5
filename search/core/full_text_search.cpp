// The full-text searches over the books: SearchTessaraI and SearchTessara_Test through the
// index of the whole data set, SearchTessaraI0 through each book's own index.
#include "common/failure_text.h"
#include "search/search.h"

namespace mirvale {

HRESULT Search::SearchTessaraI(VARIANT* thePath, VARIANT* theFirst, VARIANT* theUnit,
                               VARIANT* thePos, VARIANT*, VARIANT* theSID, VARIANT* theWord1,
                               VARIANT*, VARIANT* theWord2, VARIANT*, VARIANT* theWord3,
                               VARIANT* theCheck1, VARIANT* theCheck2, VARIANT* theCheck3,
                               VARIANT* theCheck4, VARIANT* theCheck5, VARIANT* theCheck6,
                               VARIANT* theCheck7, VARIANT* theCheck8, VARIANT* theCheck9,
                               VARIANT* theCheck10, VARIANT* theCheck11, VARIANT* theCheck12,
                               VARIANT* result) {
  return vb::ReturnTextOrFailure(result, [&] {
    SubRequestPrologue(thePath, theSID);
    SubCopyWords({theWord1, theWord2, theWord3});
    SubCopyChecks({theCheck1, theCheck2, theCheck3, theCheck4, theCheck5, theCheck6, theCheck7,
                   theCheck8, theCheck9, theCheck10, theCheck11, theCheck12});
    mIndexName = u"tessara";
    SubCopyPaging(theFirst, theUnit, thePos);
    SubInitPath();
    return SubRequestEpilogue();
  });
}

HRESULT Search::SearchTessara_Test(VARIANT* thePath, VARIANT* theFirst, VARIANT* theUnit,
                                   VARIANT* thePos, VARIANT*, VARIANT* theSID, VARIANT* theWord1,
                                   VARIANT*, VARIANT* theWord2, VARIANT*, VARIANT* theWord3,
                                   VARIANT* theCheck1, VARIANT* theCheck2, VARIANT* theCheck3,
                                   VARIANT* theCheck4, VARIANT* theCheck5, VARIANT* theCheck6,
                                   VARIANT* theCheck7, VARIANT* theCheck8, VARIANT* theCheck9,
                                   VARIANT* theCheck10, VARIANT* theCheck11, VARIANT* theCheck12,
                                   VARIANT* result) {
  return vb::ReturnTextOrFailure(result, [&] {
    SubRequestPrologue(thePath, theSID);
    SubCopyWords({theWord1, theWord2, theWord3});
    SubCopyChecks({theCheck1, theCheck2, theCheck3, theCheck4, theCheck5, theCheck6, theCheck7,
                   theCheck8, theCheck9, theCheck10, theCheck11, theCheck12});
    mIndexName = u"tessara";
    SubCopyPaging(theFirst, theUnit, thePos);
    SubInitPath();
    return SubRequestEpilogue();
  });
}

HRESULT Search::SearchTessaraI0(VARIANT* thePath, VARIANT* theFirst, VARIANT* theUnit,
                                VARIANT* thePos, VARIANT*, VARIANT* theSID, VARIANT* theWord1,
                                VARIANT*, VARIANT* theWord2, VARIANT*, VARIANT* theWord3,
                                VARIANT* theCheck1, VARIANT* theCheck2, VARIANT* theCheck3,
                                VARIANT* theCheck4, VARIANT* theCheck5, VARIANT* theCheck6,
                                VARIANT* theCheck7, VARIANT* theCheck8, VARIANT* theCheck9,
                                VARIANT* theCheck10, VARIANT* theCheck11, VARIANT* theCheck12,
                                VARIANT* result) {
  return vb::ReturnTextOrFailure(result, [&] {
    SubRequestPrologue(thePath, theSID);
    SubCopyWords({theWord1, theWord2, theWord3});
    SubCopyChecks({theCheck1, theCheck2, theCheck3, theCheck4, theCheck5, theCheck6, theCheck7,
                   theCheck8, theCheck9, theCheck10, theCheck11, theCheck12});
    SubCopyPaging(theFirst, theUnit, thePos);
    SubInitPath();
    return SubRequestEpilogue();
  });
}

}  // namespace mirvale
