#pragma once
// In-app purchases: connecting to the store, buying, restoring and localised prices.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "services/mocks/LocalizePriceInfo.h"

namespace Qarn {

class IInAppPurchaseService {
public:
    using Callback = std::function<void(bool)>;
    /// Product id to the callback that learns whether it was restored, in the caller's order.
    using ProductCallbacks = std::vector<std::pair<std::string, Callback>>;
    virtual ~IInAppPurchaseService() = default;

    /// `initializedCallback` runs once the store is ready (if ever).
    virtual void ConnectInit(std::function<void()> initializedCallback) = 0;
    virtual bool IsProductPurchased(const std::string& productID) = 0;
    /// `callBack` must be given.
    virtual void PurchaseProduct(const std::string& productID, Callback callBack) = 0;
    /// Every callback, `onRestoreDone` included, must be given.
    virtual void RestorePurchase(const ProductCallbacks& callbacks, Callback onRestoreDone) = 0;
    /// The store's price of the product, or none.
    virtual std::optional<LocalizePriceInfo> GetLocalizePrice(const std::string& productID,
                                                              bool isNewFormat) = 0;
    virtual bool IsInitialized() = 0;
};

}  // namespace Qarn
