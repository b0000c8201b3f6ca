// The ids of the string table's texts that the code shows or formats: one name for each, English id
// (Russian at id + RUSSIAN_OFFSET). The build checks every id here against the table
// (cmake/CheckTextIds.cmake). Captions that use their control id as text id are in app/Texts.h.
#pragma once

// Clock wizard picture names, hour's hand first (the wizard's four pictures).
constexpr int FIRST_PICTURE_NAME_TEXT = 1080;
constexpr int CLOCK_BACKGROUND_TEXT = 2029;
// The card list's context menu.
constexpr int SAVE_CARD_TEXT = 2040;
constexpr int RESTORE_CARD_TEXT = 2041;
constexpr int COPY_CARD_TEXT = 2042;
constexpr int ALL_OTHER_CARDS_TEXT = 2043;
constexpr int SAVE_DESCRIPTION_TEXT = 2170;
constexpr int APPLY_DESCRIPTION_TEXT = 2171;
// Screen reader names and descriptions (the controls' own descriptions are listed by control in
// ui/AccessibleTexts.cpp).
constexpr int LANGUAGE_NAME_TEXT = 2100;
constexpr int CLIP_PREVIEW_NAME_TEXT = 2101;
constexpr int CLOCK_PREVIEW_NAME_TEXT = 2102;
constexpr int PROGRESS_NAME_TEXT = 2103;
constexpr int PERCENT_NAME_TEXT = 2104;
constexpr int SLOT_NAME_TEXT = 2105;
constexpr int EMPTY_SLOT_TEXT = 2106;
constexpr int LOOPING_TEXT = 2107;
constexpr int PLAY_NAME_TEXT = 2108;
constexpr int STOP_NAME_TEXT = 2109;
constexpr int CLOSE_NAME_TEXT = 2110;
constexpr int POSITION_NAME_TEXT = 2111;
constexpr int FRAME_NAME_TEXT = 2112;
constexpr int BROWSE_NAME_TEXT = 2113;
constexpr int CLEAR_NAME_TEXT = 2114;
constexpr int PLAYER_KEYS_TEXT = 2143;
constexpr int FRAME_DESCRIPTION_TEXT = 2144;
constexpr int READOUT_NAME_TEXT = 2145;
constexpr int BROWSE_DESCRIPTION_TEXT = 2146;
constexpr int CLEAR_DESCRIPTION_TEXT = 2147;
constexpr int NAME_FIELD_DESCRIPTION_TEXT = 2148;
// The recovery dialog and its button.
constexpr int RECOVER_TEXT = 2150;
constexpr int RECOVER_TITLE_TEXT = 2151;
constexpr int RECOVER_INTRO_TEXT = 2152;
constexpr int NOT_LISTED_TEXT = 2153;
constexpr int WRITE_DIRECTORY_TEXT = 2154;
constexpr int RECOVER_CANCEL_TEXT = 2155;
constexpr int BACKUP_FOLDER_TEXT = 2156;
constexpr int CHANGE_BACKUP_TEXT = 2157;
// Card descriptions: the file type, the saved file, the plan's lines.
constexpr int DESCRIPTION_FILES_TEXT = 2172;
constexpr int DESCRIPTION_SAVED_TEXT = 2173;
constexpr int PLAN_SLOT_LINE_TEXT = 2174;
constexpr int PLAN_CLOCK_LINE_TEXT = 2175;
constexpr int PLAN_KEEP_TEXT = 2176;
constexpr int PLAN_WRITE_CLIP_TEXT = 2177;
constexpr int PLAN_WRITE_CONVERTED_TEXT = 2178;
constexpr int PLAN_MOVE_TEXT = 2179;
constexpr int PLAN_DELETE_TEXT = 2180;
constexpr int PLAN_EMPTY_TEXT = 2181;
constexpr int PLAN_LOOP_ON_TEXT = 2182;
constexpr int PLAN_LOOP_OFF_TEXT = 2183;
constexpr int PLAN_RENDER_TEXT = 2184;
constexpr int PLAN_WRITE_FILE_TEXT = 2185;
constexpr int PLAN_BYTES_TEXT = 2186;
constexpr int PLAN_MEASURED_TEXT = 2187;
constexpr int PLAN_TYPICAL_TEXT = 2188;
constexpr int PLAN_RENDERED_BEFORE_TEXT = 2189;

constexpr int CANT_OPEN_FILE_TEXT = 10010;
constexpr int NOT_DV_FILE_TEXT = 10011;
constexpr int READ_ERROR_TEXT = 10015;
constexpr int WRITE_ERROR_TEXT = 10016;
// File dialog types: "All supported file types", then one name per file type from 10023 on.
constexpr int ALL_SUPPORTED_TEXT = 10022;
constexpr int FIRST_TYPE_NAME_TEXT = 10023;
constexpr int FORMAT_DONE_TEXT = 10030;
constexpr int FORMAT_QUESTION_TEXT = 10031;
constexpr int DELETE_CLIP_TEXT = 10032;
constexpr int REPLACE_CLIP_TEXT = 10033;
constexpr int DELETE_BACKGROUND_TEXT = 10034;
constexpr int NOT_FORMATTED_TEXT = 10035;
constexpr int EMPTY_LIST_TEXT = 10037;
constexpr int OPERATION_ABORTED_TEXT = 10038;
constexpr int WRITE_COMPLETED_TEXT = 10039;
constexpr int REPLACE_BACKGROUND_TEXT = 10040;
constexpr int CONVERT_QUESTION_TEXT = 10041;
constexpr int PREVIEW_WARNING_TEXT = 10042;
constexpr int CONVERSION_FAILED_TEXT = 10043;
constexpr int NOT_ENOUGH_ROOM_TEXT = 10044;
constexpr int WRITE_CLOCK_QUESTION_TEXT = 10047;
// The picture readers' texts start here: reader result n (from PICTURE_OPEN_FAILED = 1) is the text
// ERROR_OPENING_FILE_TEXT - 1 + n.
constexpr int ERROR_OPENING_FILE_TEXT = 10060;
constexpr int INVALID_FILE_FORMAT_TEXT = 10062;
constexpr int WRONG_DIMENSIONS_TEXT = 10063;
constexpr int NO_HANDS_CENTRE_TEXT = 10064;
constexpr int HANDS_CENTRE_OUT_OF_RANGE_TEXT = 10065;
constexpr int CLOCK_WIZARD_TITLE_TEXT = 10066;
// The light direction lists: left, center, right from 10067; top, center, bottom from 10070.
constexpr int FIRST_LIGHT_HORIZONTAL_TEXT = 10067;
constexpr int FIRST_LIGHT_VERTICAL_TEXT = 10070;
constexpr int REFUSED_OUTPUT_TEXT = 10079;
constexpr int CARD_IN_USE_TEXT = 10080;
constexpr int IN_USE_ITEM_TEXT = 10081;
constexpr int PICTURE_OUT_OF_MEMORY_TEXT = 10090;
constexpr int OUT_OF_MEMORY_TEXT = 10091;
// The desktop's disk service.
constexpr int UNMOUNT_BUSY_TEXT = 10101;
constexpr int UNMOUNT_NO_RIGHTS_TEXT = 10102;
constexpr int SERVICE_FAILED_TEXT = 10103;
// Video files that are not DV.
constexpr int IMPORT_QUESTION_TEXT = 10120;
constexpr int VIDEO_FILES_TEXT = 10121;
constexpr int NO_SUCH_AUDIO_TEXT = 10122;
// Interrupted compactions and read-back checks.
constexpr int MOVE_COMPLETED_TEXT = 10140;
constexpr int CLUSTER_DIFFERS_TEXT = 10141;
constexpr int JOURNAL_FAILED_TEXT = 10142;
constexpr int CLOCK_RECORD_DIFFERS_TEXT = 10143;
constexpr int DIRECTORY_DIFFERS_TEXT = 10144;
constexpr int WRITE_VERIFIED_TEXT = 10145;
constexpr int FRAME_COUNT_DIFFERS_TEXT = 10146;
constexpr int SLOT_MATCHES_TEXT = 10147;
// Card copies.
constexpr int NOT_CARD_FILE_TEXT = 10180;
constexpr int DAMAGED_CARD_FILE_TEXT = 10181;
constexpr int NEWER_CARD_FILE_TEXT = 10182;
constexpr int TOO_SMALL_TEXT = 10183;
constexpr int RESTORE_QUESTION_TEXT = 10184;
constexpr int COPY_QUESTION_TEXT = 10185;
constexpr int COPY_VERIFIED_TEXT = 10186;
constexpr int COPY_MISMATCH_TEXT = 10187;
constexpr int COPY_WRITE_FAILED_TEXT = 10188;
constexpr int COPY_READ_BACK_FAILED_TEXT = 10189;
constexpr int COPY_OPEN_FAILED_TEXT = 10190;
constexpr int SAME_CARD_TEXT = 10191;
constexpr int COPY_ABORTED_TEXT = 10192;
constexpr int OUTSIDE_CARD_TEXT = 10193;
constexpr int OVERLAP_TEXT = 10194;
constexpr int CARD_FILES_TEXT = 10195;
constexpr int CANT_WRITE_CARD_FILE_TEXT = 10196;
constexpr int CANT_READ_CARD_FILE_TEXT = 10197;
constexpr int COPY_SUMMARY_TEXT = 10198;
constexpr int CARD_SAVED_TEXT = 10199;
// Cards on a desktop: missing rights (the Linux hint), a mounted card, a card taken out; the rate.
constexpr int NO_RIGHTS_TEXT = 10200;
constexpr int UNMOUNT_QUESTION_TEXT = 10201;
constexpr int CARD_GONE_TEXT = 10202;
constexpr int RATE_AND_LEFT_TEXT = 10203;
constexpr int LEFT_TEXT = 10204;
// The card's own truth: cut-off moves and copies, fake cards, outputs that are cards, a full disk.
constexpr int MOVE_CUT_TEXT = 10220;
constexpr int AT_RISK_TEXT = 10221;
constexpr int AT_RISK_LABEL_TEXT = 10222;
constexpr int CHECK_AT_RISK_TEXT = 10223;
constexpr int SMALLER_CARD_TEXT = 10224;
constexpr int UNVERIFIED_REMOVED_TEXT = 10225;
constexpr int DISK_FULL_TEXT = 10226;
constexpr int CARD_FILE_OUTPUT_TEXT = 10227;
constexpr int COPY_IN_USE_TEXT = 10228;
constexpr int COPY_INTERRUPTED_TEXT = 10229;
constexpr int UNREADABLE_TEXT = 10230;
// Conversions onto the card.
constexpr int NO_ROOM_QUESTION_TEXT = 10240;
constexpr int FRAMES_KEPT_TEXT = 10241;
// Feedback of the window and its operations.
constexpr int PLAYER_READOUT_TEXT = 10260;
constexpr int NO_FREE_SLOT_TEXT = 10261;
constexpr int CLOCK_CREATED_TEXT = 10262;
// Recovering the clips of a card whose directory is damaged.
constexpr int CLIPS_TEXT = 10300;
constexpr int ONE_CLIP_TEXT = 10301;
constexpr int LOOKING_TEXT = 10302;
constexpr int FORMAT_OVER_CLIPS_TEXT = 10303;
constexpr int APPLY_QUESTION_TEXT = 10304;
constexpr int APPLIED_TEXT = 10305;
constexpr int NOTHING_FOUND_TEXT = 10306;
constexpr int CANT_SAVE_DIRECTORY_TEXT = 10307;
constexpr int RESTORE_DIRECTORY_QUESTION_TEXT = 10308;
constexpr int OTHER_CARD_TEXT = 10309;
constexpr int CLIP_LINE_TEXT = 10310;
constexpr int NO_NAME_TEXT = 10311;
constexpr int CERTAIN_TEXT = 10312;
constexpr int NO_TIME_TEXT = 10313;
constexpr int PICTURE_TEXT = 10314;
constexpr int COPY_OF_TEXT = 10315;
constexpr int COPIES_DIFFER_TEXT = 10316;
constexpr int UNTITLED_TEXT = 10317;
constexpr int SHORTENED_TEXT = 10318;
// Card descriptions: faults of the file (with their line), of its sources and of the card; the outcome.
constexpr int DESCRIPTION_LINE_TEXT = 10320;
constexpr int NOT_DESCRIPTION_TEXT = 10321;
constexpr int UNKNOWN_KEY_TEXT = 10322;
constexpr int NO_SUCH_SLOT_TEXT = 10323;
constexpr int BAD_VALUE_TEXT = 10324;
constexpr int FILE_NOT_FOUND_TEXT = 10325;
constexpr int NO_CLIP_TEXT = 10326;
constexpr int INCOMPLETE_CLOCK_TEXT = 10327;
constexpr int CLOCK_TWICE_TEXT = 10328;
constexpr int NOT_A_CLIP_TEXT = 10329;
constexpr int DOES_NOT_FIT_TEXT = 10330;
constexpr int OTHER_FRAMES_TEXT = 10331;
constexpr int CLIP_NOT_ON_CARD_TEXT = 10332;
constexpr int NOT_A_CLOCK_FILE_TEXT = 10333;
constexpr int CLOCK_NOT_ON_CARD_TEXT = 10334;
constexpr int NOTHING_TO_DO_TEXT = 10335;
constexpr int MATCHES_NOW_TEXT = 10336;
constexpr int DESCRIPTION_QUESTION_TEXT = 10337;
constexpr int REPLACE_OTHER_TEXT = 10338;
constexpr int UNUSABLE_PICTURES_TEXT = 10339;
