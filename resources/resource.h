// Identifiers shared by the resource script and the program.
#ifndef CELLORA_RESOURCE_H
#define CELLORA_RESOURCE_H

#define IDC_REPORT 101
#define IDR_MENUBAR 102
#define IDM_REFRESH 103
#define IDM_SPARE 104
#define IDI_MAIN 106
#define IDI_MAIN_SET 107

#define IDS_REFRESH 40001
#define IDS_SPARE 40002
#define IDS_ERROR_CAPTION 40003
#define IDS_ERROR_TEXT 40004

#endif
