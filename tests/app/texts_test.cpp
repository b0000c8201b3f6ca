/*
 * Checks the string table and the choice of language against lists of expected texts in English
 * and Russian. AllUserTexts joins the lists, and they are compared with the table in both
 * directions, so a text added, dropped or reworded in the table fails a test until the lists
 * follow. Other tests cover lookups by id, printf filling, and how the start language is taken
 * from the stored setting or, without one, from the locale variables. The locale tests change the
 * environment of the whole process, so their fixture puts it back after each test.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CMemoryProfile.h"
#include "app/StringTable.h"
#include "app/Texts.h"
#include "support/WindowCaptions.h"

namespace {

using TextCase = TextInBothLanguages;

// Every other text with an id that the user can see, in both languages.
const TextCase OTHER_TEXTS[] = {
    {2029, "Clock background", "Фон часов "},
    {10035, "Not formatted", "Не отформатирована"},
    {10037, "Empty", "Нет"},
    {1080, "Hour's hand", "Часовая стрелка"},
    {1081, "Minute's hand", "Минутная стрелка"},
    {1082, "Second's hand", "Секундная стрелка"},
    {1083, "Marker", "Разметка"},
    {1084, "Light source", "Источник света"},
    {1085, "Hand's height", "Высота стрелок"},
    {1087, "Shadows", "Тени от стрелок"},
    {1088, "Different height hands", "Стрелки разной высоты"},
    {2089, "Options", "Опции"},
    {2090, "Min/Hour hands precision (sec)", "Шаг мин/час. стрелок (сек)"},
    {2091, "Generate preview only", "Только preview"},
    {10066, "Clock properties", "Параметры часов"},
    {10067, "left", "слева"},
    {10068, "center", "в центре"},
    {10069, "right", "справа"},
    {10070, "top", "сверху"},
    {10071, "center", "в центре"},
    {10072, "bottom", "снизу"},
    {4001, ">", ">"},
    {4002, "[]", "[]"},
    {4003, "X", "X"},
    {10022, "All supported file types", "Все поддерживаемые форматы"},
    {10023, "All files", "Все файлы"},
    {10024, "TGA picture files", "Файлы изображений TGA"},
    {10025, "BMP picture files", "Файлы изображений BMP"},
    {10026, "DV video files", "Файлы видео DV"},
    {10027, "AVI video files", "Файлы видео AVI"},
    {10028, "Clock files", "Файлы часов"},
    {10010, "Can't open file:\n\n%1", "Ошибка открытия файла:\n\n%1"},
    {10011, "Can't read file:\n\n%1\n\nFile doesn't contain 720x576 DV video stream.", "Ошибка чтения файла:\n\n%1\n\nФайл не содержит DV видео поток 720x576."},
    {10013, "No rights to access memory card!\nPlease login using Administrator account rights.", "Отсутствуют права доступа к картам памяти!\nПожалуйста войдите в систему с правами администратора."},
    {10014, "No rights to access memory card!\nThis software works only under\nWindows NT/2000/2003/XP!", "Отсутствуют права доступа к картам памяти!\nПрограмма может работать только под Windows NT, 2000, 2003 или XP."},
    {10015, "Memory card access error!", "Ошибка доступа к карте памяти!"},
    {10016, "Memory card write error!\nPlease ensure that memory card is not write-protected.", "Ошибка записи на карту памяти!\n\nПроверьте, выключена ли защита от записи."},
    {10030, "Formatting complete.\n\nMemory card is ready.", "Форматирование завершено.\n\nКарта памяти готова к использованию."},
    {10031, "Warning: all data from the memory card will be deleted!\n\nFormat memory card?", "Предупреждение: все данные с карты памяти будут удалены!\n\nОтформатировать карту?"},
    {10032, "Delete clip %02d?", "Удалить клип %02d?"},
    {10033, "Replace clip at slot %02d?", "Записать видеоклип в ячейку %02d?"},
    {10034, "Delete clock background?", "Удалить фон часов?"},
    {10038, "Operation aborted.", "Операция прервана."},
    {10039, "Write completed.", "Запись завершена."},
    {10040, "Replace clock background?", "Заменить фон часов?"},
    {10041, "AVI file contains an audio track.\nDo you want to convert file to DV format?", "AVI файл содержит отдельную звуковую дорожку.\nКонвертировать файл в формат DV?"},
    {10042, "Warning: preview function requires DirectX version 8.0 or later!", "Предупреждение: Функция предварительного просмотра\nтребует установки DirectX версии 8.0 или выше!"},
    {10043, "Conversion failed! Invalid file format.", "Ошибка при конвертировании файла!"},
    {10044, "Not enough room for copy!", "Недостаточно места для записи видеоклипа!"},
    {10047, "Write clock to flash card?", "Записать часы на карту памяти?"},
    {10060, "Error opening file:\n\n%s", "Ошибка открытия файла:\n\n%s"},
    {10061, "Unsupported file format:\n\n%s\n\nOnly 16/24/32 bits per pixel BMP and TGA files are supported.", "Неверный формат файла:\n\n%s\n\nПрограмма может работать только с файлами изображений\nформата BMP или TGA 16/24/32 бита на пиксел."},
    {10062, "Invalid file format:\n\n%s", "Неверный формат файла:\n\n%s"},
    {10063, "Invalid image file dimensions:\n\n%s\n\n\nPlease use %d x %d pixels image files.", "Неверный размер изображения!\n\n%s\n\nПожалуйста, используйте изображения размером %d x %d."},
    {10064, "Can't determine hands center point!", "Невозможно определить центр оси стрелок!"},
    {10065, "Hands center point coordinates are beyound range!", "Координаты центра оси стрелок лежат вне допустимого диапазона!"},
    // Interrupted compactions and reading back.
    {10140, "An interrupted compaction was completed and the clip at slot %02d was saved.",
     "Прерванная дефрагментация завершена, клип в ячейке %02d сохранён."},
    {10141, "The card returned different data at cluster %d: the card may be faulty or smaller than it claims.",
     "Карта вернула другие данные в кластере %d: карта может быть неисправна или меньше заявленного объёма."},
    {10142, "The compaction journal could not be written in:\n\n%s",
     "Не удалось записать журнал дефрагментации в папку:\n\n%s"},
    {10143, "The card returned different data at clock record %d:%02d:%02d: the card may be faulty or smaller than it claims.",
     "Карта вернула другие данные в записи часов %d:%02d:%02d: карта может быть неисправна или меньше заявленного объёма."},
    {10144, "The card returned different data in its directory sector: the card may be faulty or smaller than it claims.",
     "Карта вернула другие данные в секторе каталога: карта может быть неисправна или меньше заявленного объёма."},
    {10145, "Verified: the card returned what was written.",
     "Проверено: карта вернула записанные данные."},
    {10146, "The clip at slot %02d has %d frames, the file %d.",
     "Клип в ячейке %02d содержит %d кадров, файл — %d."},
    {10147, "The clip at slot %02d is the same as the file.",
     "Клип в ячейке %02d совпадает с файлом."},

    // Memory exhaustion while reading a picture or running a command.
    {10090, "Not enough memory to read file:\n\n%s", "Недостаточно памяти для чтения файла:\n\n%s"},
    {10091, "Not enough memory to complete the operation.", "Недостаточно памяти для завершения операции."},
    // Desktop cards: mounted file systems and the disk service.
    {10101, "The file system at %1 is in use and cannot be unmounted.\nClose the programs that use it and try again.", "Файловая система в %1 используется и не может быть отключена.\nЗакройте программы, которые её используют, и повторите попытку."},
    {10102, "No rights to unmount the file system at %1.", "Нет прав на отключение файловой системы в %1."},
    {10103, "The system's disk service could not open the memory card.", "Системная служба дисков не смогла открыть карту памяти."},
    // Desktop cards on Linux: the hint for missing rights, the card asked about, a card gone.
    {10200, "No rights to access memory card!\nThe system's password prompt was refused or dismissed, or there is no disk service (UDisks2) to ask. Press Refresh to be asked again, or ask the administrator for the polkit rule for card readers that Vintrel's README explains.", "Отсутствуют права доступа к картам памяти!\nСистемный запрос пароля был отклонён или закрыт, либо нет службы дисков (UDisks2), которая могла бы его задать. Нажмите «Обновить», чтобы запрос появился снова, или попросите администратора добавить правило polkit для устройств чтения карт, описанное в README программы Vintrel."},
    {10201, "%s  (%u MB, %s) holds a file system that is mounted at:\n\n%s\n\nIt must be unmounted to be used here. Unmount it now?", "%s  (%u МБ, %s) содержит файловую систему, подключённую в:\n\n%s\n\nЧтобы работать с картой, её нужно отключить. Отключить сейчас?"},
    {10203, "%s MB/s, %s left", "%s МБ/с, осталось %s"},
    {10204, "%s left", "осталось %s"},
    {10202, "The memory card was removed or has failed.\nPut it back in and press Refresh.", "Карта памяти извлечена или неисправна.\nВставьте её снова и нажмите «Обновить»."},
};

// Texts of the later features: refused output files, the card lock, video conversion, card copies.
const TextCase ADDED_TEXTS[] = {
    {10079, "This file cannot be written:\n\n%1\n\nIt is not a regular file, or it is the memory card itself.", "Этот файл нельзя записать:\n\n%1\n\nЭто не обычный файл или это сама карта памяти."},
    {10080, "The memory card is in use by another program.", "Карта памяти используется другой программой."},
    {10081, "in use", "занята"},
    // Video files that are not DV.
    {10120, "File is not in DV format:\n\n%1\n\nDo you want to convert it to PAL DV for the flash card?", "Файл не в формате DV:\n\n%1\n\nПреобразовать его в PAL DV для карты памяти?"},
    {10121, "Video files", "Видеофайлы"},
    {10122, "File has no audio stream %1.", "В файле нет звуковой дорожки %1."},

    // Card copies.
    {2040, "Save card to file...", "Сохранить карту в файл..."},
    {2041, "Restore card from file...", "Восстановить карту из файла..."},
    {2042, "Copy card to...", "Копировать карту на..."},
    {2043, "All other cards", "Все остальные карты"},
    {10180, "Not a card file:\n\n%s", "Это не файл карты:\n\n%s"},
    {10181, "The card file is damaged:\n\n%s", "Файл карты повреждён:\n\n%s"},
    {10182, "The card file was made by a newer version of the program:\n\n%s", "Файл карты создан более новой версией программы:\n\n%s"},
    {10183, "%s: not enough room for copy!\nThe clips need %d clusters, the card holds %d: %d clusters (%s) are missing.", "%s: недостаточно места для записи!\nКлипам нужно кластеров: %d, на карте их %d; не хватает %d (%s)."},
    {10184, "Replace everything on the memory card with the contents of this card file?\n\n%s", "Заменить всё содержимое карты памяти содержимым этого файла карты?\n\n%s"},
    {10185, "Replace everything on %s with a copy of this memory card?", "Заменить всё содержимое %s копией этой карты памяти?"},
    {10186, "%s: copy verified.", "%s: копия проверена."},
    {10187, "%s: the copy read back differs from the card!", "%s: прочитанная копия отличается от карты!"},
    {10188, "%s: write error (%s).", "%s: ошибка записи (%s)."},
    {10189, "%s: read error while checking the copy.", "%s: ошибка чтения при проверке копии."},
    {10190, "%s: the memory card can't be opened.", "%s: не удаётся открыть карту памяти."},
    {10191, "%s: this is the card being copied.", "%s: это копируемая карта."},
    {10192, "%s: aborted.", "%s: прервано."},
    {10193, "The memory card's directory is damaged: slot %d lies outside the card.\n\nNothing was copied.", "Каталог карты памяти повреждён: ячейка %d лежит за пределами карты.\n\nНичего не скопировано."},
    {10194, "The memory card's directory is damaged: slots %d and %d share clusters.\n\nNothing was copied.", "Каталог карты памяти повреждён: ячейки %d и %d занимают одни и те же кластеры.\n\nНичего не скопировано."},
    {10195, "Card files", "Файлы карт"},
    {10196, "Can't write the card file:\n\n%s\n\n%s", "Не удаётся записать файл карты:\n\n%s\n\n%s"},
    {10197, "Can't read the card file:\n\n%s", "Не удаётся прочитать файл карты:\n\n%s"},
    {10198, "Card copy:\n\n%s", "Копирование карты:\n\n%s"},
    {10199, "Card saved to file.", "Карта сохранена в файл."},
    // Recovering the clips of a card whose directory is damaged.
    {2150, "Recover clips...", "Восстановить клипы..."},
    {2151, "Recover clips", "Восстановление клипов"},
    {2152, "These clips were found on the memory card. Choose a slot for each one; only the directory is written.", "Эти клипы найдены на карте памяти. Выберите ячейку для каждого из них; записывается только каталог."},
    {2153, "Not listed", "Не включать"},
    {2154, "Write directory", "Записать каталог"},
    {2155, "Cancel", "Отмена"},
    {2156, "The old directory is saved in:", "Старый каталог сохраняется в:"},
    {2157, "Change...", "Изменить..."},
    {2158, "Clusters", "Кластеры"},
    {2159, "Duration", "Длительность"},
    {2160, "Date", "Дата"},
    {2161, "Certainty", "Надёжность"},
    {2162, "Slot", "Ячейка"},
    {10300, "This card holds %d clips that can be recovered", "Клипов на карте, которые можно восстановить: %d"},
    {10301, "This card holds 1 clip that can be recovered", "На карте есть клип, который можно восстановить"},
    {10302, "Looking for clips that can be recovered...", "Поиск клипов, которые можно восстановить..."},
    {10303, "This card holds clips that formatting will lose for good:\n\n%s\n\nFormat memory card anyway?", "На карте есть клипы, которые форматирование уничтожит безвозвратно:\n\n%s\n\nВсё равно отформатировать карту?"},
    {10304, "Write a new directory that lists these clips?\n\n%s\n\nNothing else on the memory card is changed, and the old directory is saved first.", "Записать новый каталог с этими клипами?\n\n%s\n\nБольше ничего на карте памяти не меняется, а старый каталог сначала сохраняется."},
    {10305, "The directory now lists %d clips.\n\nThe old directory was saved in:\n\n%s\n\nRestoring that card file puts it back.", "Клипов в каталоге теперь: %d.\n\nСтарый каталог сохранён в:\n\n%s\n\nВосстановление этого файла карты вернёт его."},
    {10306, "No clips were found on the memory card.", "Клипы на карте памяти не найдены."},
    {10307, "Can't save the old directory:\n\n%s\n\n%s\n\nThe memory card was not changed.", "Не удаётся сохранить старый каталог:\n\n%s\n\n%s\n\nКарта памяти не изменена."},
    {10308, "Put the directory saved in this file back onto the memory card?\n\n%s", "Вернуть на карту памяти каталог, сохранённый в этом файле?\n\n%s"},
    {10309, "This file holds the directory of another memory card (%d clusters; this card has %d):\n\n%s", "В этом файле каталог другой карты памяти (кластеров: %d, на этой карте: %d):\n\n%s"},
    {10310, "%s, %s, clusters %d to %d", "%s, %s, кластеры с %d по %d"},
    {10311, "(no name)", "(без названия)"},
    {10312, "certain", "надёжно"},
    {10313, "uncertain: its frames carry no recording time, so it may end earlier", "ненадёжно: в кадрах нет времени записи, клип может кончаться раньше"},
    {10314, "uncertain: its title frame does not show its middle frame, so it may end elsewhere", "ненадёжно: титульный кадр не совпадает со средним кадром, клип может кончаться в другом месте"},
    {10315, "uncertain: a copy of the clip at cluster %d", "ненадёжно: копия клипа с кластера %d"},
    {10316, "uncertain: a copy of it ends elsewhere", "ненадёжно: его копия кончается в другом месте"},
    {10317, "found by its frames alone, without clip information", "найден только по кадрам, без сведений о клипе"},
    {10318, "uncertain: shortened to the length its title frame shows; older frames followed", "ненадёжно: укорочен до длины, которую показывает титульный кадр; дальше шли старые кадры"},

    // Card descriptions.
    {2170, "Save description...", "Сохранить описание..."},
    {2171, "Apply description...", "Применить описание..."},
    {2172, "Card descriptions", "Описания карт"},
    {2173, "Description saved.", "Описание сохранено."},
    {2174, "slot %d: %s", "ячейка %d: %s"},
    {2175, "clock: %s", "часы: %s"},
    {2176, "keep", "оставить"},
    {2177, "write %s (%d frames, %s)", "записать %s (%d кадров, %s)"},
    {2178, "write %s, converted (%d frames, %s)", "записать %s с преобразованием (%d кадров, %s)"},
    {2179, "move from slot %d", "перенести из ячейки %d"},
    {2180, "delete", "удалить"},
    {2181, "empty", "пусто"},
    {2182, ", loop on", ", цикл вкл."},
    {2183, ", loop off", ", цикл выкл."},
    {2184, "render and write", "построить и записать"},
    {2185, "write %s", "записать %s"},
    {2186, "to write: %s, about %s at %s/s", "записать: %s, около %s при %s/с"},
    {2187, "(the rate measured on this card)", "(скорость, измеренная на этой карте)"},
    {2188, "(a typical card's rate: this card's is not known yet)", "(скорость обычной карты: скорость этой карты ещё не известна)"},
    {2189, "write (rendered before)", "записать (построены ранее)"},
    {10320, "%s, line %d: %s", "%s, строка %d: %s"},
    {10321, "not a valid description: %s", "это не описание карты: %s"},
    {10322, "unknown key \"%s\"", "неизвестный ключ «%s»"},
    {10323, "there is no slot %s: the slots are 0 to 8", "ячейки %s нет: ячейки нумеруются от 0 до 8"},
    {10324, "bad value for \"%s\": %s expected", "неверное значение «%s»: ожидается %s"},
    {10325, "file not found: %s", "файл не найден: %s"},
    {10326, "slot %d names no file", "для ячейки %d не указан файл"},
    {10327, "the clock needs its four pictures (hour, minute, second, marker) or a clock_file", "для часов нужны четыре картинки (hour, minute, second, marker) или clock_file"},
    {10328, "the clock is made either from pictures and their options or from a clock_file, not both", "часы строятся либо из картинок с их параметрами, либо из clock_file, но не из обоих"},
    {10329, "neither a DV clip nor a video that can be converted: %s", "это не клип DV и не видео, которое можно преобразовать: %s"},
    {10330, "the clips do not fit on this card: they need %d clusters, it has %d", "клипы не помещаются на эту карту: им нужно %d кластеров, на карте %d"},
    {10331, "the file does not hold the frames its fingerprint and frame count name: %s", "в файле не те кадры, что названы его отпечатком и числом кадров: %s"},
    {10332, "this clip is not on the card, and no file is named for it", "этого клипа нет на карте, и файл для него не указан"},
    {10333, "not a clock file (a clock file has 884736000 bytes): %s", "это не файл часов (в файле часов 884736000 байт): %s"},
    {10334, "this clock is not on the card, and no pictures or clock file are named for it", "этих часов нет на карте, и для них не указаны ни картинки, ни файл часов"},
    {10335, "The card matches the description: nothing to do.", "Карта уже соответствует описанию: делать нечего."},
    {10336, "The card now matches the description.", "Теперь карта соответствует описанию."},
    {10337, "Make the card match the description?\n\n%s", "Привести карту в соответствие с описанием?\n\n%s"},
    {10338, "%s exists and holds something else.\n\nReplace it?", "%s уже существует и содержит другое.\n\nЗаменить?"},
    {10339, "the clock cannot be made from these pictures", "из этих картинок нельзя построить часы"},
    // The player's readout and the words after operations that ended without one.
    {10260, "%s   frame %d", "%s   кадр %d"},
    {10261, "Slots 1 to 8 all hold clips.\n\nSelect the slot whose clip the new one is to replace.", "Все ячейки с 1 по 8 заняты.\n\nВыберите ячейку, клип в которой нужно заменить."},
    {10262, "The clock has been written to the memory card in %d:%02d (minutes:seconds).", "Часы записаны на карту памяти за %d:%02d (минуты:секунды)."},
    // Screen readers: the names and descriptions of the controls.
    {2100, "Language", "Язык"},
    {2101, "Clip preview", "Кадр видеоклипа"},
    {2102, "Clock preview", "Вид часов"},
    {2103, "Progress", "Ход операции"},
    {2104, "Percent done", "Выполнено, процентов"},
    {2105, "Slot %d", "Ячейка %d"},
    {2106, "empty", "пусто"},
    {2107, "loops", "повторяется"},
    {2108, "Play", "Воспроизвести"},
    {2109, "Stop", "Остановить"},
    {2110, "Close", "Закрыть"},
    {2111, "Position", "Позиция"},
    {2112, "Frame", "Кадр"},
    {2113, "Browse", "Выбрать"},
    {2114, "Clear", "Очистить"},
    {2120, "Opens a DV or other video file to write to the card", "Открывает файл DV или другой видеофайл для записи на карту"},
    {2121, "Plays the open clip file", "Показывает открытый видеоклип"},
    {2122, "Writes the open clip into the selected slot, or into the first empty one", "Записывает открытый видеоклип в выбранную ячейку или в первую свободную"},
    {2123, "Saves the clip of the selected slot to a file", "Сохраняет видеоклип выбранной ячейки в файл"},
    {2124, "Draws the clock from four pictures and writes it to the card", "Рисует часы из четырёх изображений и записывает их на карту"},
    {2125, "Writes a clock file to the card", "Записывает файл часов на карту"},
    {2126, "Saves the clock of the card to a file", "Сохраняет часы с карты в файл"},
    {2127, "Looks for memory cards again", "Снова ищет карты памяти"},
    {2128, "Deletes everything on the card and makes it ready for use", "Удаляет всё с карты и готовит её к работе"},
    {2129, "Plays the clip of the selected slot", "Показывает видеоклип выбранной ячейки"},
    {2130, "Deletes the clip of the selected slot", "Удаляет видеоклип выбранной ячейки"},
    {2131, "Turns looping of the selected clip on or off", "Включает и выключает повтор выбранного видеоклипа"},
    {2132, "Stops the running operation", "Прерывает выполняемую операцию"},
    {2133, "The memory card to work on; its context menu saves, restores and copies cards", "Карта памяти для работы; её контекстное меню сохраняет, восстанавливает и копирует карты"},
    {2134, "The language of the window", "Язык окна"},
    {2135, "The nine slots of the card: 0 is the clock background, 1 to 8 the clips. Delete deletes a clip, Space turns its looping on or off, Ctrl+Left and Ctrl+Right move it", "Девять ячеек карты: 0 — фон часов, с 1 по 8 — видеоклипы. Delete удаляет видеоклип, пробел включает и выключает его повтор, Ctrl+стрелки влево и вправо перемещают его"},
    {2136, "A frame of the open clip file", "Кадр открытого видеоклипа"},
    {2137, "The clock as the player shows it", "Часы так, как их покажет плеер"},
    {2138, "How far the running operation has come", "Насколько продвинулась выполняемая операция"},
    {2139, "The name of the open clip file", "Имя открытого файла видеоклипа"},
    {2140, "The duration and size of the open clip", "Длительность и объём открытого видеоклипа"},
    {2141, "The duration and size the card holds", "Сколько видео вмещает карта"},
    {2142, "The duration and size still free on the card", "Сколько места на карте ещё свободно"},
    {2143, "Space plays or stops, Left and Right step one frame, Home and End go to the first and the last frame, Escape closes the player", "Пробел запускает и останавливает, стрелки влево и вправо — на кадр назад и вперёд, Home и End — к первому и последнему кадру, Escape закрывает плеер"},
    {2144, "The frame shown", "Показанный кадр"},
    {2145, "Time and frame", "Время и кадр"},
    {2146, "%s: choose the picture file", "%s: выбрать файл изображения"},
    {2147, "%s: clear the file name", "%s: очистить имя файла"},
    {2148, "The picture file; a path may be typed or pasted", "Файл изображения; путь можно ввести или вставить"},

    // Conversions for the card.
    {10240, "The converted clip will be %s long, but the memory card has room for %s only.\n\nConvert it anyway?", "Преобразованный клип будет длиться %s, а на карте памяти есть место только для %s.\n\nВсё равно преобразовать?"},
    {10241, "The frames of\n\n%s\n\nare PAL DV already and are kept as they are: their aspect cannot be changed and their picture cannot be cropped.", "Кадры файла\n\n%s\n\nуже в формате PAL DV и сохраняются как есть: их соотношение сторон нельзя изменить, а изображение — обрезать."},
    // The card's own record, and what it protects.
    {10220, "The compaction stopped while it was moving the clip at slot %02d. That clip is at risk until the move is finished, which is done the next time the card is opened or a clip is written to it.",
     "Дефрагментация остановилась во время переноса клипа в ячейке %02d. Клип под угрозой, пока перенос не завершён; он будет завершён при следующем открытии карты или записи клипа на неё."},
    {10221, "The clip at slot %02d may be damaged: a compaction was moving it when it was cut off, and no usable journal of that move is in:\n\n%s\n\nCompare the clip with its file, or delete it.",
     "Клип в ячейке %02d может быть повреждён: его перенос при дефрагментации был прерван, а пригодного журнала этого переноса нет в папке:\n\n%s\n\nСравните клип с его файлом или удалите его."},
    {10222, "at risk",
     "под угрозой"},
    {10223, "Compare the clip at slot %02d with its file now?",
     "Сравнить клип в ячейке %02d с его файлом сейчас?"},
    {10224, "This memory card reports %u MB but really holds only about %u MB: what is written beyond that is lost, or lands on what the card already holds. It is probably counterfeit, and it was not formatted.",
     "Карта памяти сообщает о %u МБ, но на самом деле вмещает только около %u МБ: записанное сверх этого теряется или попадает поверх уже хранящихся на ней данных. Вероятно, это поддельная карта; она не отформатирована."},
    {10225, "The clip at slot %02d was taken off the card's directory: the card did not return what was written.",
     "Клип в ячейке %02d удалён из каталога карты: карта не вернула записанные данные."},
    {10226, "The disk is full: this file could not be written:\n\n%1",
     "Диск заполнен: этот файл не удалось записать:\n\n%1"},
    {10227, "This file cannot be written:\n\n%1\n\nIt is a memory card or a card image, or it holds a disk in use.",
     "Этот файл нельзя записать:\n\n%1\n\nЭто карта памяти или образ карты, либо в нём — используемый диск."},
    {10228, "%s: the memory card is in use by another program.",
     "%s: карта памяти используется другой программой."},
    {10229, "This memory card holds a copy that was cut off before it was complete: clips or the clock may be missing or damaged. Copy onto it again, or format it.",
     "На этой карте памяти копия, прерванная до завершения: клипы или часы могут отсутствовать или быть повреждены. Скопируйте на неё ещё раз или отформатируйте её."},
    {10230, "Unreadable",
     "Не читается"},
};

// The captions and every other text the user can see.
std::vector<TextCase> AllUserTexts() {
  // WINDOW_CAPTIONS comes from support/WindowCaptions.h, the other two lists stand above. Together
  // they have to name each text of the table apart from the title, which
  // TableHasEachIdOnceAndNothingUnlisted adds itself. A new text goes into one of them under its
  // English id.
  std::vector<TextCase> texts(std::begin(WINDOW_CAPTIONS), std::end(WINDOW_CAPTIONS));
  texts.insert(texts.end(), std::begin(OTHER_TEXTS), std::end(OTHER_TEXTS));
  texts.insert(texts.end(), std::begin(ADDED_TEXTS), std::end(ADDED_TEXTS));
  return texts;
}

class TextsTest : public ::testing::Test {
protected:
  // Each test gets its own CTexts, so a language set in one does not carry into the next. A new
  // one starts in English, and the tests that expect English without calling SetLanguage depend on
  // it.
  CTexts m_Texts;
};

// Looks up each listed text three ways: by its id in English, by the same id in Russian, and
// straight from the table at the id plus RUSSIAN_OFFSET. The first two show what the user gets,
// the last where the Russian text is stored. For 10037 that means "Empty", then "Нет", then "Нет"
// again from 11037. The comparison is exact, so blanks, line breaks and placeholders count as
// well.
TEST_F(TextsTest, EveryTextInBothLanguages) {
  for (const TextCase& text : AllUserTexts()) {
    // Set anew in each round, because the round before ended in Russian; without it the second
    // text would be compared in the wrong language.
    m_Texts.SetLanguage(0);
    EXPECT_EQ(m_Texts.LoadText(text.id), text.english) << text.id;
    m_Texts.SetLanguage(1);
    EXPECT_EQ(m_Texts.LoadText(text.id), text.russian) << text.id;
    // LoadRawText takes the id as it stands and knows no language. That matters for texts spelled
    // the same in both, such as ">" for 4001: a fallback to English would give the same answer,
    // and this line shows that the Russian entry really is in the table.
    EXPECT_EQ(LoadRawText(text.id + RUSSIAN_OFFSET), text.russian) << text.id;
  }
}

// Compares the ids of the table with the ids of the lists as two sets. Each listed text stands for
// two table entries, so 10015 accounts for 10015 and 11015. The wording is not looked at here;
// EveryTextInBothLanguages does that. An id entered twice in the lists goes unnoticed by the set,
// but if its two texts differ, one of them fails in that other test.
TEST_F(TextsTest, TableHasEachIdOnceAndNothingUnlisted) {
  // The title has one entry for both languages, so it is added by hand. Sent through the loop
  // below, it would also demand an entry at its id plus RUSSIAN_OFFSET, and the comparison at the
  // end would fail.
  std::set<int> listed = {APPLICATION_TITLE_ID};
  for (const TextCase& text : AllUserTexts()) {
    listed.insert(text.id);
    // English and Russian ids share one table and must not meet. With an offset of 1000, the ids
    // 1080 to 1088 lead to 2080 to 2088 and end right before 2089, which is an English id of its
    // own. A new id has to keep clear of the numbers taken this way, or one entry would have to
    // hold two texts.
    listed.insert(text.id + RUSSIAN_OFFSET);
  }
  std::set<int> seen;
  for (std::size_t i = 0; i < STRING_TABLE_SIZE; ++i) {
    // insert reports in second whether the id was new, so a repeated id is named at the entry that
    // repeats it. The comparison of the two sets at the end could not show this, as a set drops
    // duplicates.
    EXPECT_TRUE(seen.insert(STRING_TABLE[i].id).second) << "duplicate id " << STRING_TABLE[i].id;
    EXPECT_TRUE(listed.count(STRING_TABLE[i].id)) << "unlisted id " << STRING_TABLE[i].id;
  }
  // Closes the other direction: an id that is listed but absent from the table is in listed and
  // not in seen. A translation left out of the table shows up here as the English id plus
  // RUSSIAN_OFFSET.
  EXPECT_EQ(seen, listed);
}

// Both texts are in the lists too. They are typed out again here so that tidying a blank or a line
// break away in the table and in the list together still fails a test.
TEST_F(TextsTest, LineBreaksAndTrailingSpaceAreKept) {
  // LoadText fills nothing in: %s and %d come back as they are stored, and FormatText is the call
  // that replaces them.
  EXPECT_EQ(m_Texts.LoadText(10063), "Invalid image file dimensions:\n\n%s\n\n\nPlease use %d x %d pixels image files.");
  m_Texts.SetLanguage(1);
  // The Russian text ends in a blank and the English one does not, so a lookup that trims its
  // result can be caught only in Russian.
  EXPECT_EQ(m_Texts.LoadText(2029), "Фон часов ");
}

// LoadText treats the title apart from the other ids: with Russian switched on it still answers
// from the one entry, where another id would be looked up at its Russian number.
TEST_F(TextsTest, ApplicationTitleIsTheSameInBothLanguages) {
  EXPECT_EQ(m_Texts.LoadText(APPLICATION_TITLE_ID), "Vintrel");
  m_Texts.SetLanguage(1);
  EXPECT_EQ(m_Texts.LoadText(APPLICATION_TITLE_ID), "Vintrel");
  // Shows that the Russian answer above does not come from a second copy of the title: the place
  // where a translation would stand gives an empty text.
  EXPECT_EQ(LoadRawText(APPLICATION_TITLE_ID + RUSSIAN_OFFSET), "");
}

// The language counts as Russian when it is not zero, so 2 behaves here as 1 does elsewhere. An id
// without an entry gives an empty string in either language, with no error, so a mistyped id shows
// as a blank text and not as a failure.
TEST_F(TextsTest, AnyNonZeroLanguageIsRussianWithoutFallback) {
  m_Texts.SetLanguage(2);
  EXPECT_EQ(m_Texts.LoadText(10015), "Ошибка доступа к карте памяти!");
  // A Russian id looked up as English goes another 1000 up and finds nothing: no fallback to
  // the English text or to the id itself.
  EXPECT_EQ(m_Texts.LoadText(11015), "");
  // 12345 is not in the table, nor is 13345, where Russian looks, so both languages end with the
  // empty string.
  EXPECT_EQ(m_Texts.LoadText(12345), "");
  m_Texts.SetLanguage(0);
  EXPECT_EQ(m_Texts.LoadText(12345), "");
}

// The order of CAPTION_CONTROL_IDS is pinned at its two ends, 2021 first and 2018 last; the ids
// between are checked for their texts, not for their place.
TEST_F(TextsTest, CaptionsAreTheMainWindowControlsInOrderAndAllTranslated) {
  EXPECT_EQ(CAPTION_CONTROL_IDS.front(), 2021);
  EXPECT_EQ(CAPTION_CONTROL_IDS.back(), 2018);
  for (int id : CAPTION_CONTROL_IDS) {
    m_Texts.SetLanguage(0);
    const std::string english = m_Texts.LoadText(id);
    m_Texts.SetLanguage(1);
    // An id that the table does not have would give an empty text, so this also catches a wrong
    // control id.
    EXPECT_FALSE(english.empty()) << id;
    // Asks no more than that the two differ; the exact wording is left to
    // EveryTextInBothLanguages. A caption spelled the same in both languages, as ">" is for 4001,
    // would fail here if its id were added to CAPTION_CONTROL_IDS.
    EXPECT_NE(m_Texts.LoadText(id), english) << id;
  }
}

// FormatText looks the text up in the current language and fills it as printf would, so the
// arguments must match the placeholders in number, order and type. The same call serves both
// languages, and a translation therefore has to keep its placeholders in the English order. 10183
// does so: both of its texts take %s, %d, %d, %d, %s.
TEST_F(TextsTest, FormatTextFillsPrintfPlaceholdersInTheCurrentLanguage) {
  // %02d pads with a zero to two digits: 3 gives 03, while 12 would stay 12.
  EXPECT_EQ(m_Texts.FormatText(10032, 3), "Delete clip 03?");
  EXPECT_EQ(m_Texts.FormatText(10063, "/tmp/a.bmp", 720, 576),
            "Invalid image file dimensions:\n\n/tmp/a.bmp\n\n\nPlease use 720 x 576 pixels image files.");
  m_Texts.SetLanguage(1);
  EXPECT_EQ(m_Texts.FormatText(10033, 8), "Записать видеоклип в ячейку 08?");
  // A path longer than any fixed buffer comes through whole.
  const std::string path(5000, 'p');
  // %s takes a C string, hence c_str(). All 5000 characters have to come back behind the heading,
  // so the result may not be cut to a fixed length.
  EXPECT_EQ(m_Texts.FormatText(10060, path.c_str()), "Ошибка открытия файла:\n\n" + path);
}

// Language and country both have to fit: ru_RU alone, or ru_RU followed by a dot and a character
// set. Beginning with ru_RU is not enough, which is what ru_RUS is there for, and neither is ru by
// itself. ru_UA.UTF-8 shows that Russian in another country does not count. The empty name and C,
// the plain POSIX locale, give false too.
TEST(LocaleTest, OnlyRussiaRussianCounts) {
  const struct {
    const char* name;
    bool russian;
  } cases[] = {
      {"ru_RU", true},         {"ru_RU.UTF-8", true}, {"ru_RU.KOI8-R@x", true}, {"ru_UA.UTF-8", false},
      {"ru", false},           {"ru_RUS", false},     {"en_US.UTF-8", false},   {"C", false},
      {"", false},             {"be_BY", false},
  };
  for (const auto& entry : cases) EXPECT_EQ(IsRussianLocaleName(entry.name), entry.russian) << entry.name;
}

// Sets the locale variables for one test and restores them afterwards.
class LocaleEnvironmentTest : public ::testing::Test {
protected:
  // Clears the three variables before each test, so the result does not depend on the locale of
  // the machine or of the shell that starts the tests. The old values are stored first, one entry
  // for each name in the order of NAMES; TearDown relies on that order.
  void SetUp() override {
    for (const char* name : NAMES) {
      const char* value = std::getenv(name);
      // getenv returns a pointer into the environment, which the unsetenv below may make invalid,
      // so the value is copied. nullopt stands for a variable that was not set; one set to an
      // empty string keeps its entry, and the two are put back differently.
      m_Saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
  }
  // GoogleTest calls this after the test body even when an assertion in it failed, so a failing
  // locale test does not leave its variables behind for the tests that follow in the same process.
  void TearDown() override {
    for (std::size_t i = 0; i < NAMES.size(); ++i) {
      // The last argument, 1, lets setenv overwrite what the test has set; with 0 an existing
      // variable would keep the test's value. The other branch is for variables that were not set
      // before: skipping them would leave, say, the LC_ALL of FirstSetVariableDecides in place.
      if (m_Saved[i]) ::setenv(NAMES[i], m_Saved[i]->c_str(), 1);
      else ::unsetenv(NAMES[i]);
    }
  }
  // Listed from the strongest to the weakest: LC_ALL overrides LC_MESSAGES, which overrides LANG,
  // as POSIX has it for messages. A variable added to the lookup has to be added here as well, or
  // these tests would depend on its value outside.
  static constexpr std::array<const char*, 3> NAMES = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::optional<std::string>> m_Saved;
  CTexts m_Texts;
};

// Adds the variables from the weakest to the strongest, each asking for the opposite of the answer
// before, so each step proves that the newcomer decides: Russian from LANG, then not Russian from
// LC_MESSAGES although LANG is unchanged, then Russian again from LC_ALL although LC_MESSAGES
// still says English. Set in the opposite order, the same values would leave the answer at true
// throughout.
TEST_F(LocaleEnvironmentTest, FirstSetVariableDecides) {
  EXPECT_FALSE(IsRussianUser());
  ::setenv("LANG", "ru_RU.UTF-8", 1);
  EXPECT_TRUE(IsRussianUser());
  ::setenv("LC_MESSAGES", "en_GB.UTF-8", 1);
  EXPECT_FALSE(IsRussianUser());
  ::setenv("LC_ALL", "ru_RU.UTF-8", 1);
  EXPECT_TRUE(IsRussianUser());
}

// ApplyStartLanguage gives its result in two forms that can differ: it returns a plain 0 or 1,
// while GetLanguage tells the number that CTexts holds. With the setting at 2 the first is 1 and
// the second 2. The order of the steps matters: the two locale cases come first, while the profile
// is still empty, as a stored setting would hide the locale.
TEST_F(LocaleEnvironmentTest, StartLanguageComesFromTheSettingElseFromTheLocale) {
  CMemoryProfile profile;
  ::setenv("LANG", "ru_RU.UTF-8", 1);
  EXPECT_EQ(ApplyStartLanguage(profile, m_Texts), 1);
  EXPECT_EQ(m_Texts.GetLanguage(), 1);
  ::setenv("LANG", "uk_UA.UTF-8", 1);
  // Uses the same profile and CTexts again, so it also shows that the first call left nothing
  // behind that outweighs the new locale.
  EXPECT_EQ(ApplyStartLanguage(profile, m_Texts), 0);
  EXPECT_EQ(m_Texts.GetLanguage(), 0);
  // The setting wins over the locale, and a hand-edited 2 is kept as read and shows Russian.
  profile.WriteInt("Layout", "Language", 2);
  // The locale is uk_UA.UTF-8 at this point and would give 0, so the 1 can come only from the
  // setting.
  EXPECT_EQ(ApplyStartLanguage(profile, m_Texts), 1);
  // Kept as 2 and not turned into 1. Code that compares GetLanguage with 1 would miss this case;
  // the test for Russian is "not zero".
  EXPECT_EQ(m_Texts.GetLanguage(), 2);
  EXPECT_EQ(m_Texts.LoadText(2003), "Прервать");
  // Reading never writes the setting.
  CMemoryProfile fresh;
  // Needs a profile of its own, because the test itself wrote the setting into the one above. A
  // setting stored at the start would fix the first answer, and a later change of locale would no
  // longer be followed.
  ApplyStartLanguage(fresh, m_Texts);
  // Has is asked instead of GetInt, since GetInt cannot tell a value that was never written from
  // one that equals the default.
  EXPECT_FALSE(fresh.Has("Layout", "Language"));
}

// A choice goes to two places in one call: into the profile, so that the next start finds it ahead
// of the locale, and into the CTexts, so that the next lookup already uses it. What is stored is 0
// or 1, unlike at the start, where a 2 is kept as it is read.
TEST_F(LocaleEnvironmentTest, PickingALanguageStoresZeroOrOneAtOnce) {
  CMemoryProfile profile;
  EXPECT_EQ(ApplyLanguageChoice(profile, m_Texts, 1), 1);
  // The default of -1 is neither of the two values stored, so an entry that was never written
  // cannot pass for a choice.
  EXPECT_EQ(profile.GetInt("Layout", "Language", -1), 1);
  EXPECT_EQ(m_Texts.LoadText(10037), "Нет");
  // English is written out as 0 and does not just remove the entry. Without an entry the locale
  // would decide, and someone with ru_RU who picked English would be back in Russian at the next
  // start.
  EXPECT_EQ(ApplyLanguageChoice(profile, m_Texts, 0), 0);
  EXPECT_EQ(profile.GetInt("Layout", "Language", -1), 0);
  EXPECT_EQ(m_Texts.LoadText(10037), "Empty");
  // No selection (-1) is English.
  EXPECT_EQ(ApplyLanguageChoice(profile, m_Texts, -1), 0);
}

}  // namespace
