#include "platform/WindowSystem.h"

#include <QGuiApplication>
#include <QString>

namespace veltora {

bool WindowSystemReportsPlaces(const QString& platformName) {
    // Qt's Wayland plugins: "wayland", "wayland-egl" and the other "wayland-..." variants.
    return !platformName.startsWith(QLatin1String("wayland"), Qt::CaseInsensitive);
}

bool WindowSystemReportsPlaces() {
    return WindowSystemReportsPlaces(QGuiApplication::platformName());
}

} // namespace veltora
