// The company dialog and the settings screen through the real interface.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { demarrer } from './outils.js';

describe('profil de l’entreprise et paramètres', () => {
  let k;
  before(async () => {
    k = await demarrer();
  });
  after(async () => k?.fermer());

  const barre = () => k.page.locator('.entreprise-courante');

  test('le dialogue suit la saisie dans la barre latérale ; Échap le ferme sans rien écrire', async () => {
    const { page } = k;
    await page.getByRole('heading', { name: 'Bienvenue dans ZAMBU KOLI' }).waitFor();
    assert.match(await barre().textContent(), /À configurer/);
    await page.getByRole('button', { name: 'Configurer mon entreprise' }).click();
    const dialogue = page.getByRole('dialog', { name: 'Votre entreprise' });
    await dialogue.waitFor();
    assert.equal(await dialogue.getByLabel('Forme / statut').inputValue(), 'Entreprise individuelle');

    const nom = dialogue.getByLabel("Nom de l'entreprise");
    await nom.pressSequentially('Boutique Sal');
    await page.getByTestId('nom-entreprise').filter({ hasText: 'Boutique Sal' }).waitFor();
    // The top bar follows as well, and the welcome panel is gone.
    await page.locator('.barre-haute').getByText('Boutique Sal').waitFor();
    assert.equal(await page.getByRole('heading', { name: 'Bienvenue dans ZAMBU KOLI' }).count(), 0);
    assert.equal(await nom.inputValue(), 'Boutique Sal');

    await page.keyboard.press('Escape');
    await dialogue.waitFor({ state: 'detached' });
    // The typed name stays shown, but nothing was written: a reload forgets it.
    assert.match(await barre().textContent(), /Boutique Sal/);
    assert.equal(await k.lireCle('kobel-durim-structure'), null);
    await page.reload();
    await page.getByRole('heading', { name: 'Bienvenue dans ZAMBU KOLI' }).waitFor();
    assert.match(await barre().textContent(), /À configurer/);
  });

  test('le fond du dialogue le ferme ; « Enregistrer » écrit et le confirme', async () => {
    const { page } = k;
    await page.getByRole('button', { name: 'Configurer mon entreprise' }).click();
    const dialogue = page.getByRole('dialog', { name: 'Votre entreprise' });
    await dialogue.waitFor();
    await page.mouse.click(20, 450);  // on the darkened backdrop, beside the dialog
    await dialogue.waitFor({ state: 'detached' });

    await page.getByRole('button', { name: 'Configurer mon entreprise' }).click();
    await dialogue.getByLabel("Nom de l'entreprise").fill('Boutique Salama');
    await dialogue.getByLabel('Forme / statut').selectOption('SARL');
    await dialogue.getByLabel('Région').fill('Maradi');
    await dialogue.getByLabel('Responsable').fill('Awa Sow');
    await dialogue.getByRole('button', { name: 'Enregistrer' }).click();
    await page.getByRole('status').filter({ hasText: '✓ Entreprise enregistrée' }).waitFor();
    await dialogue.waitFor({ state: 'detached' });
    const stocke = JSON.parse(await k.lireCle('kobel-durim-structure'));
    assert.deepEqual(stocke, { nom: 'Boutique Salama', type: 'SARL', region: 'Maradi', commune: '', responsable: 'Awa Sow' });
    await page.reload();
    await page.getByTestId('nom-entreprise').filter({ hasText: 'Boutique Salama' }).waitFor();
  });

  test('l’écran des paramètres montre ses sections', async () => {
    const { page } = k;
    await page.locator('[data-module="parametres"]').click();
    await page.getByText('CONFIGURATION · ZAMBU KOLI').waitFor();
    const sections = await page.locator('.numero-section').allTextContents();
    assert.deepEqual(
      sections.filter((s) => /^0[124] ·/.test(s)),
      ['01 · ORGANISATION', '02 · PRÉFÉRENCES', '04 · APPLICATION'],
    );
    const organisation = page.getByTestId('section-organisation');
    await organisation.getByRole('heading', { name: '🏢 Votre entreprise' }).waitFor();
    const cartes = await organisation.locator('.carte-valeur').allInnerTexts();
    assert.deepEqual(
      cartes.map((c) => c.replace(/\s+/g, ' ').trim()),
      [
        "NOM DE L'ENTREPRISE Boutique Salama",
        'FORME / STATUT SARL',
        'RÉGION Maradi',
        'COMMUNE Non renseigné',
        'RESPONSABLE PRINCIPAL Awa Sow',
      ],
    );
    await page.getByRole('heading', { name: '🌍 Préférences générales' }).waitFor();
    await page.getByText("Langue de l'interface. Les données enregistrées ne changent pas.").waitFor();
    const application = page.getByTestId('section-application');
    await application.getByRole('heading', { name: 'Application' }).waitFor();
    assert.match(await application.getByTestId('version-installee').textContent(), /^Version installée : \d+\.\d+\.\d+$/);

    // The company dialog opens from here too.
    await organisation.getByRole('button', { name: 'Modifier mon entreprise' }).click();
    await page.getByRole('dialog', { name: 'Votre entreprise' }).waitFor();
    await page.getByRole('button', { name: 'Annuler' }).click();
    await page.getByRole('dialog', { name: 'Votre entreprise' }).waitFor({ state: 'detached' });
  });
});

describe('saisie dès l’ouverture du dialogue de l’entreprise', () => {
  let k;
  before(async () => {
    k = await demarrer();
  });
  after(async () => k?.fermer());

  // The dialog takes the focus as it opens, and C++ asks for it again a moment
  // later (its name selected, to be typed over). Keys typed before that moment
  // must all stay: on a slow first run the moment fell in the middle of the
  // typing. The page's clock is held so that it falls there every time.
  test('les touches tapées avant le focus différé restent dans le champ', async () => {
    const { page } = k;
    await page.getByRole('heading', { name: 'Bienvenue dans ZAMBU KOLI' }).waitFor();
    await page.clock.install();
    await page.clock.pauseAt(Date.now() + 100);
    await page.getByRole('button', { name: 'Configurer mon entreprise' }).click();
    const dialogue = page.getByRole('dialog', { name: 'Votre entreprise' });
    await dialogue.waitFor();
    const nom = dialogue.getByLabel("Nom de l'entreprise");
    await page.waitForFunction(() => document.activeElement?.name === 'nom');
    await page.keyboard.type('Bou');
    await page.clock.runFor(1000);
    await page.keyboard.type('tique Sal');
    await page.getByTestId('nom-entreprise').filter({ hasText: 'Boutique Sal' }).waitFor({ timeout: 5000 });
    assert.equal(await nom.inputValue(), 'Boutique Sal');
  });
});
