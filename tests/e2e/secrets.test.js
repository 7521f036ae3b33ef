// Secret fields (PINs, the backup password) never outlive their form: a PIN
// typed for one user is never carried into another user's form, and locking
// drops the backup password typed in the settings.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { demarrer, ouvrirModule, personne } from './outils.js';


async function entrer(page, id, pin) {
  // Choosing a user empties the PIN field, then moves the focus there: type
  // once it is there.
  await page.getByTestId(`connexion-${id}`).click();
  await page.waitForFunction(() => document.activeElement?.dataset.testid === 'pin');
  await page.getByTestId('pin').fill(pin);
  await page.getByRole('button', { name: 'Entrer', exact: true }).click();
  await page.getByTestId('utilisateur-courant').waitFor();
}

describe('champs secrets', () => {
  let k;
  before(async () => {
    k = await demarrer({
      avant: {
        'kobel-durim-utilisateurs-v1': [
          personne('awa', 'Awa', 'Sow', 'Propriétaire', '2468'),
          personne('moussa', 'Moussa', 'Diallo', 'Vendeur'),
          personne('ali', 'Ali', 'Issa', 'Vendeur'),
        ],
      },
    });
    await entrer(k.page, 'awa', '2468');
  });
  after(async () => k?.fermer());

  test('un code PIN tapé pour un utilisateur ne passe jamais dans le formulaire d\'un autre', async () => {
    const { page } = k;
    await ouvrirModule(page, 'utilisateurs');
    const form = page.getByTestId('formulaire-utilisateur');
    const pin = form.getByLabel(/code PIN \(/i);
    const confirmation = form.getByLabel('Confirmer le code PIN');
    const vides = async (quand) => {
      assert.equal(await pin.inputValue(), '', `PIN vide ${quand}`);
      assert.equal(await confirmation.inputValue(), '', `confirmation vide ${quand}`);
    };
    const taper = async () => {
      await pin.fill('1357');
      await confirmation.fill('1357');
    };

    await page.getByTestId('ligne-moussa').getByRole('button', { name: 'Modifier' }).click();
    await taper();
    await form.getByLabel('Fonction').fill('Caissier');  // empty for Ali too
    await page.getByTestId('ligne-ali').getByRole('button', { name: 'Modifier' }).click();
    await form.getByLabel('Prénom *').and(page.locator('[value="Ali"]')).waitFor();
    await vides('après « Modifier » sur un autre');
    assert.equal(await form.getByLabel('Fonction').inputValue(), '', 'rien de Moussa dans la fiche d\'Ali');

    await taper();
    await page.getByRole('button', { name: '+ Nouvel utilisateur' }).click();
    await form.getByRole('heading', { name: 'Créer un utilisateur' }).waitFor();
    await vides('à l\'ouverture d\'un nouveau formulaire');

    await taper();
    await form.getByRole('button', { name: 'Annuler' }).click();
    await form.waitFor({ state: 'detached' });
    await page.getByTestId('ligne-ali').getByRole('button', { name: 'Modifier' }).click();
    await vides('après fermeture et réouverture');

    // Saved as it stands: Ali gets no PIN.
    await form.getByRole('button', { name: 'Enregistrer' }).click();
    await form.waitFor({ state: 'detached' });
    const ali = JSON.parse(await k.lireCle('kobel-durim-utilisateurs-v1')).find((u) => u.id === 'ali');
    assert.ok(!ali.pinEmpreinte, 'aucun PIN enregistré pour Ali');
    assert.equal(ali.fonction, '');
  });

  test('« Verrouiller » oublie le mot de passe de sauvegarde tapé', async () => {
    const { page } = k;
    await ouvrirModule(page, 'parametres');
    await page.getByTestId('mdp-sauvegarde').fill('Baobab-2026');
    await page.getByRole('button', { name: '🔒 Sauvegarder avec mot de passe' }).waitFor();
    await page.getByRole('button', { name: 'Verrouiller' }).click();
    await page.getByText('Qui êtes-vous ?').waitFor();
    await entrer(page, 'awa', '2468');
    await ouvrirModule(page, 'parametres');
    assert.equal(await page.getByTestId('mdp-sauvegarde').inputValue(), '');
    await page.getByRole('button', { name: '💾 Sauvegarder maintenant' }).waitFor();
  });
});
