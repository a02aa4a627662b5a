// The maker's menu of three buttons.
#pragma once

constexpr int MENU_QUIT = 0;
constexpr int MENU_RECORD = 1;
constexpr int MENU_PLAY = 2;

// Shows the menu until a button is clicked with the left button or chosen by its key (1, 2, 3
// from the top); for MENU_RECORD and MENU_PLAY the typed name is left in file_name. MENU_QUIT
// also when the program is asked to end.
int main_menu();
