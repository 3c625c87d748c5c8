/*
 * Purchases are kept only as boolean flags in the data service, so buying, restoring and querying
 * meet there and the mock holds no purchase state of its own.
 */
#include "services/mocks/InAppPurchaseMock.h"

#include <stdexcept>

#include "persistence/IDataService.h"

namespace Qarn {

namespace {
void Require(const IInAppPurchaseService::Callback& callback, const char* operation) {
    if (!callback)
        throw std::invalid_argument(std::string("InAppPurchaseMock.") + operation + " needs a callback");
}
}  // namespace

bool InAppPurchaseMock::IsProductPurchased(const std::string& productID) {
    return m_DataService.GetBool(productID, false);
}

void InAppPurchaseMock::PurchaseProduct(const std::string& productID, Callback callBack) {
    Require(callBack, "PurchaseProduct");
    // Written before the callback runs, so a callback that queries the product reads the flag
    // after the write.
    m_DataService.SetBool(productID, true);
    callBack(true);
}

void InAppPurchaseMock::RestorePurchase(const ProductCallbacks& callbacks, Callback onRestoreDone) {
    // Checked before anything is granted, so that a bad call changes nothing.
    Require(onRestoreDone, "RestorePurchase");
    for (const auto& [productID, callback] : callbacks)
        Require(callback, "RestorePurchase");
    // Flag and callback alternate product by product: while the first callback runs, later
    // products are not yet marked. An empty list goes straight to onRestoreDone.
    for (const auto& [productID, callback] : callbacks) {
        m_DataService.SetBool(productID, true);
        callback(true);
    }
    onRestoreDone(true);
}

}  // namespace Qarn
