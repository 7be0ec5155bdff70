import Quenvo.Ui

// The screen a page is opened from, for checking that back returns to it.
ScreenPage {
    title: "Ekran otwierający"
    backVisible: false
}
