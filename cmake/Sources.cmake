# Decision logic: no platform headers, built natively for the tests and into
# the Windows program alike.
set(QUENVAR_CORE_SOURCES
  app/lifecycle.cpp
  app/title.cpp
  relay/controller.cpp
  relay/process_name.cpp
  relay/process_sweep.cpp
  relay/program_paths.cpp
  resources/usage_text.cpp
  ui/frm_proxy_design.cpp
  ui/menu_model.cpp
  ui/message_layout.cpp
  ui/skin.cpp
  ui/skin_container.cpp
  ui/skin_form_model.cpp
  ui/skin_geometry.cpp
  ui/skin_inflate.cpp
  ui/skin_ini.cpp
  ui/skin_values.cpp
  ui/text_wrap.cpp
  ui/tray_state.cpp
  ui/tray_tip.cpp
)

# The thin Win32 layer around it.
set(QUENVAR_WIN_SOURCES
  app/application_win.cpp
  app/main_win.cpp
  app/terminate_win.cpp
  relay/launcher_win.cpp
  relay/toolhelp_win.cpp
  ui/client_panel_win.cpp
  ui/form_win.cpp
  ui/frame_painter_win.cpp
  ui/frm_proxy_win.cpp
  ui/skin_button_win.cpp
  ui/skin_text_label_win.cpp
  ui/message_form_win.cpp
  ui/skin_data_win.cpp
  ui/skin_form_win.cpp
  ui/skin_message_win.cpp
  ui/skin_painters_win.cpp
  ui/skin_popup_menu_win.cpp
  ui/tray_icon_win.cpp
  ui/window_win.cpp
)
