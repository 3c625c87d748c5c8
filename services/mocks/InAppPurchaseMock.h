#pragma once
// A store that grants every product at once and for free. A product's purchase flag is the boolean
// stored under its id in the data service it was given. It never connects: ConnectInit does not call
// back and IsInitialized stays false. A missing callback where one must be given throws
// std::invalid_argument.

#include "services/mocks/IInAppPurchaseService.h"

namespace Qarn {

class IDataService;

class InAppPurchaseMock final : public IInAppPurchaseService {
public:
    /// `dataService` is not owned and must outlive the mock.
    explicit InAppPurchaseMock(IDataService& dataService) : m_DataService(dataService) {}

    void ConnectInit(std::function<void()>) override {}
    bool IsProductPurchased(const std::string& productID) override;
    void PurchaseProduct(const std::string& productID, Callback callBack) override;
    /// Marks every listed product bought and calls its callback with true, in order, then `onRestoreDone`.
    void RestorePurchase(const ProductCallbacks& callbacks, Callback onRestoreDone) override;
    std::optional<LocalizePriceInfo> GetLocalizePrice(const std::string&, bool) override {
        return std::nullopt;
    }
    bool IsInitialized() override { return false; }

private:
    IDataService& m_DataService;
};

}  // namespace Qarn
