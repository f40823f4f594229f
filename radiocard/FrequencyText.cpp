#include "radiocard/FrequencyText.h"

#include "platform/Locale.h"

#include <cmath>
#include <cstdio>

namespace veltora {

QString FrequencyText(double mhz) {
    // Work in whole thousandths so the rounding is the same in every locale.
    const double thousandths = std::round(std::fabs(mhz) * 1000.0);
    const long long units = static_cast<long long>(thousandths);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%s%03lld%c%03lld", (mhz < 0 && units != 0) ? "-" : "",
                  units / 1000, '.', units % 1000);
    QString text = QString::fromLatin1(buffer);
    const int point = static_cast<int>(text.indexOf(QChar('.')));
    text[point] = DecimalSeparator();
    return text;
}

} // namespace veltora
