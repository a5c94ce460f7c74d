/*
 * Measures the system font with Pango and installs the dialogs' style sheet. The two are
 * independent: the measured font sets the layout's scale, while the sheet sets the font the
 * controls are drawn in. Its selectors match a widget named gathra-dialog and what is inside it,
 * so other windows of the host keep their look.
 */
#include "collect/platform/gtk/dialog_style.h"

#include <gtk/gtk.h>

#include <cstring>

namespace gathra {
namespace {

// The dialogs' look: the template font for every control, and controls no
// larger than their template sizes.
constexpr char dialog_css[] =
    "#gathra-dialog, #gathra-dialog * { font-family: Helvetica, sans-serif; font-size: 8pt; }\n"
    "#gathra-dialog button { min-height: 0; min-width: 0; padding: 0 2px; }\n"
    "#gathra-dialog radiobutton { min-height: 0; min-width: 0; padding: 0; }\n"
    "#gathra-dialog radiobutton radio { margin: 0; }\n";

}  // namespace

std::optional<DialogUnitScale> measure_dialog_units() {
    gchar* system_font = nullptr;
    // Without settings or a font name system_font stays null, and the default font is measured
    // instead.
    if (GtkSettings* settings = gtk_settings_get_default())
        g_object_get(settings, "gtk-font-name", &system_font, nullptr);
    PangoContext* context = gdk_pango_context_get();
    PangoFontDescription* font =
        pango_font_description_from_string(system_font != nullptr ? system_font : default_system_font);
    g_free(system_font);
    PangoFontMetrics* metrics = pango_context_get_metrics(context, font, nullptr);
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, dialog_unit_sample, -1);
    int sample_width = 0;
    pango_layout_get_size(layout, &sample_width, nullptr);
    const int sample_length = static_cast<int>(std::strlen(dialog_unit_sample));
    // Half the divisor is added to round to the nearest: a sample 300030 wide gives (300030 + 26)
    // / 52 = 5770, where plain division gives 5769.
    const DialogUnitScale scale{(sample_width + sample_length / 2) / sample_length,
                                pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics)};
    g_object_unref(layout);
    pango_font_metrics_unref(metrics);
    pango_font_description_free(font);
    g_object_unref(context);
    // A zero size would put all edges of a layout at pixel 0, so it is reported as no scale.
    if (scale.char_width <= 0 || scale.char_height <= 0) return std::nullopt;
    return scale;
}

void apply_dialog_style(GdkDisplay* display) {
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, dialog_css, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_display_get_default_screen(display), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The screen holds its own reference to the provider, so the style stays after this one is
    // dropped.
    g_object_unref(css);
}

}  // namespace gathra
