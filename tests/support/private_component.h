// SPDX-License-Identifier: MIT
#pragma once

// A component made directly, without a host, in a working folder of its own (PARLON_HOME),
// with the scripted platform, for the tests that reach into its private part. Link
// parlon_impl to use it.

#include "component/kiv.h"
#include "component/kiv_p.h"
#include "platform/platform.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

class PrivateComponent
{
public:
    PrivateComponent()
    {
        qputenv("PARLON_HOME", QFile::encodeName(home.path()));
        Parlon::Platform::instance()->setScripted(true);
        kiv = std::make_unique<Parlon::Kiv>();
        d = Parlon::KivPrivate::get(kiv.get());
    }

    QTemporaryDir home;
    std::unique_ptr<Parlon::Kiv> kiv;
    Parlon::KivPrivate *d = nullptr;
};
