#pragma once
// A product's price as the store shows it, and the short price text of the newer price format.

#include <string>

namespace Qarn {

struct LocalizePriceInfo {
    std::string LocalPrice;            // the number without currency, in the current culture
    std::string IsoCode;               // currency code ("EUR")
    std::string LocalPriceWithSymbol;  // the number with its currency symbol ("4,99 €")

    LocalizePriceInfo() = default;
    /// `price` is the store's decimal price. With `isNewFormat` the number reads as GetStringFormat of
    /// it, else in its plain decimal form ("0.99", no group separators).
    LocalizePriceInfo(double price, std::string isoCode, std::string localPriceWithSymbol, bool isNewFormat);

    /// In single precision: the number with group separators and two decimals ("1,000.50") when it has
    /// at least ten hundredths after truncation, else its whole part with group separators ("12,000";
    /// 1.05 gives "1"). Current culture.
    static std::string GetStringFormat(float number);
};

}  // namespace Qarn
