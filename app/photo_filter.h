#pragma once
// What the open, Save As and face-swap dialogs offer: every format that
// opens under "Photos" first, so that no photo is hidden when the dialog
// opens, then each format alone. Extensions match in either case (a
// phone's .HEIC).
inline constexpr char kOpenPhotoFilter[] =
    "Photos|*.jpg;*.jpeg;*.png;*.bmp;*.heic;*.heif;*.hif;*.avif;*.webp;*.tif;*.tiff"
    "|JPG File(*.jpg)|*.jpg;*.jpeg|PNG File(*.png)|*.png|bmp File(*.bmp)|*.bmp"
    "|HEIC File(*.heic)|*.heic;*.heif;*.hif|AVIF File(*.avif)|*.avif|WebP File(*.webp)|*.webp"
    "|TIFF File(*.tif)|*.tif;*.tiff||";
