#pragma once

// The utility library, one header per area.
#include "QXUtility/QXUtility+System.h"
#include "QXUtility/QXUtility+VersionRecord.h"
#include "QXUtility/QXUtility+FileKind.h"
#include "QXUtility/QXUtility+Format.h"
#include "QXUtility/QXUtility+Log.h"
#include "QXUtility/QXUtility+Settings.h"
#include "QXUtility/Store/QXStore.h"
#include "QXUtility/Categories/Data+QXUtility.h"
#include "QXUtility/Categories/Dictionary+QXUtility.h"
#include "QXUtility/Categories/String+QXUtility.h"
#include "QXUtility/Categories/URL+QXUtility.h"
#include "QXUtility/Categories/Object+QXUtility.h"
#include "QXUtility/Categories/String+Image.h"
#include "QXUtility/QXUtility+Prompt.h"
#include "QXUtility/QXUtility+Frame.h"
#include "QXUtility/Categories/View+QXUtility.h"
